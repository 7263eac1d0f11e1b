object EditorForm: TEditorForm
  Caption = 'Editor'
  ClientHeight = 200
  ClientWidth = 300
  object MainMenu1: TMainMenu
    object EditItem: TMenuItem
      Caption = '&Edit'
      object CopyItem: TMenuItem
        Action = EditCopy1
      end
      object TimerItem: TMenuItem
        Action = Timer1
        Caption = 'Timer'
      end
    end
  end
  object ActionList1: TActionList
    object EditCopy1: TEditCopy
      Category = 'Edit'
      Caption = '&Copy'
      Hint = 'Copy|Copies the selection'
      ImageIndex = 1
      ShortCut = 16451
    end
    object FileExit1: TFileExit
      Category = 'File'
      Caption = 'E&xit'
    end
  end
  object Timer1: TTimer
    Interval = 500
    Left = 8
    Top = 8
  end
  object ToolBar1: TToolBar
    Left = 0
    Top = 0
    Width = 300
    Height = 29
    object CopyButton: TToolButton
      Left = 0
      Top = 0
      Width = 23
      Height = 22
      Action = EditCopy1
    end
  end
end
