object FramedForm: TFramedForm
  Caption = 'Frames'
  ClientHeight = 300
  ClientWidth = 400
  inline Frame1: TAddressFrame
    Left = 0
    Top = 0
    Width = 200
    TabOrder = 0
    ExplicitWidth = 200
    inherited Inner: TPanel
      Caption = 'Home'
      ExplicitWidth = 180
      inherited PickButton: TButton
        Action = PickAction
      end
    end
    inherited FrameActions: TActionList
      inherited PickAction: TAction
        Caption = 'Pick home'
      end
    end
  end
  inline Frame2: TAddressFrame
    Left = 0
    Top = 100
    Width = 200
    TabOrder = 1
    ExplicitTop = 100
    inherited Inner: TPanel
      Caption = 'Work'
      ExplicitWidth = 190
      inherited PickButton: TButton
        Action = PickAction
      end
    end
    inherited FrameActions: TActionList
      inherited PickAction: TAction
        Caption = 'Pick work'
      end
    end
  end
  object ShowButton: TButton
    Left = 8
    Top = 220
    Width = 75
    Height = 25
    Action = Frame2.PickAction
  end
end
