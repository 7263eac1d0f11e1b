object ExitForm: TExitForm
  Caption = 'Exit'
  ClientHeight = 100
  ClientWidth = 200
  object MainMenu1: TMainMenu
    object FileItem: TMenuItem
      Caption = '&File'
      object ExitItem: TMenuItem
        Action = ExitAction
        Caption = 'E&xit the Editor'
        Hint = 'Leaves the editor'
      end
      object HiddenItem: TMenuItem
        Action = ExitAction
        Visible = False
      end
    end
  end
  object ActionList1: TActionList
    object ExitAction: TAction
      Caption = 'E&xit'
      Hint = 'Exit'
    end
  end
  object CloseButton: TButton
    Left = 8
    Top = 8
    Width = 75
    Height = 25
    Action = ExitAction
    Caption = 'Close'
  end
  object ColourBox: TComboBox
    Left = 8
    Top = 40
    Width = 145
    Height = 21
    ItemIndex = 1
    Text = 'Green'
    Items.Strings = (
      'Red'
      'Green')
  end
  object ImageList1: TImageList
    Left = 100
    Top = 8
  end
  object OpenDialog1: TOpenDialog
    Filter = 'Text|*.txt'
    Left = 140
    Top = 8
  end
end
