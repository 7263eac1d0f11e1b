object ShopForm: TForm
  Left = 0
  Top = 0
  Width = 480
  Height = 320
  Caption = 'Products'
  object TitleLabel: TLabel
    Left = 8
    Top = 8
    Width = 120
    Height = 13
    Caption = 'Products in stock'
  end
  object Grid: TDBGrid
    Left = 8
    Top = 32
    Width = 456
    Height = 240
    DataSource = ProductsSource
    Columns = <
      item
        FieldName = 'Name'
      end
      item
        FieldName = 'Price'
        Title.Caption = 'Unit price'
      end
      item
        FieldName = 'Qty'
      end>
  end
  object Connection: TSQLiteConnection
    DatabaseName = 'shop.db'
  end
  object DictionaryQuery: TSQLiteQuery
    Connection = Connection
    SQL.Strings = (
      'SELECT DDKey, CodePage, SeqNo, DisplayValue FROM dict')
    Unidirectional = True
    Active = True
  end
  object ShopDictionary: TKivoMultiDBDD
    DDName = 'Shop'
    DataSet = DictionaryQuery
  end
  object ProductsQuery: TSQLiteQuery
    Connection = Connection
    SQL.Strings = (
      'SELECT Name, Price, Qty FROM products')
    Active = True
  end
  object ProductsSource: TDataSource
    DataSet = ProductsQuery
  end
end
