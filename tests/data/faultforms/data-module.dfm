object Data: TData
  OldCreateOrder = False
  Left = 200
  Top = 100
  Height = 150
  Width = 215
  object Table1: TTable
    TableName = 'CUSTOMER'
    Left = 8
    Top = 8
  end
end
