object Main: TMain
  Caption = 'Main window'
  Hint = '...'
  object Menu: TPopupMenu
    object OpenItem: TMenuItem
      Caption = '&Open'
      Hint = 'Open a file'
    end
    object TMenuItem
      Caption = '-'
    end
    object TMenuItem
      Caption = 'Close'
    end
  end
  object Dialog: TOpenDialog
    Filter = 'Text files (*.txt)|*.txt|All files|*.*'
    Title = 'Choose a file'
  end
  object Name: TLabeledEdit
    EditLabel.Caption = #1060#1072#1081#1083
    Text = 'typed by the user'
    TextHint = ''
  end
  object Notes: TMemo
    Lines.Strings = (
      'memo content')
  end
  object Choice: TRadioGroup
    Caption = #8593
    Items.Strings = (
      'First'
      '2'
      'Third')
  end
  object Bar: TStatusBar
    Panels = <
      item
        Text = 'Ready'
      end
      item
        Text = ''
      end>
  end
end
