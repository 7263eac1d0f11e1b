object TextsForm: TTextsForm
  Left = 0
  Top = 0
  Width = 640
  Height = 480
  Caption = 'Texts'
  object Kind: TRadioGroup
    Left = 8
    Caption = 'Kind'
    Items.Strings = (
      'Letter'
      'Invoice')
  end
  object OkButton: TBitBtn
    Caption = 'OK'
    Kind = bkOK
  end
  object Note: TStaticText
    Caption = 'Note'
  end
  object Link: TLinkLabel
    Caption = 'See <a>help</a>'
  end
  object Bar: TToolBar
    object NewButton: TToolButton
      Caption = 'New'
    end
  end
  object Search: TEdit
    Text = 'Letter'
    TextHint = 'Search'
  end
  object Colour: TComboBox
    Items.Strings = (
      'Red')
    Text = 'Red'
    TextHint = 'Colour'
  end
  object Icons: TComboBoxEx
    ItemsEx = <
      item
        Caption = 'Folder'
      end>
  end
  object Groups: TCategoryPanelGroup
    object General: TCategoryPanel
      Caption = 'General'
    end
  end
  object Open: TOpenDialog
    Filter = 'Text files|*.txt|All files|*.*'
    Title = 'Open'
  end
  object Ask: TTaskDialog
    Buttons = <
      item
        Caption = 'Keep'
      end>
    Title = 'Keep it?'
  end
  object Grid: TMyGrid
    Left = 8
    Caption = 'Grid'
    Hint = 'Orders'
    Items.Strings = (
      'One')
    Columns = <
      item
        FieldName = 'NAME'
        Title.Caption = 'Name'
      end>
  end
end
