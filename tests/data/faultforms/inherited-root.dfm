inherited SettingsForm: TSettingsForm
  inherited ButtonPanel: TPanel
    inherited OkButton: TButton
      Caption = 'OK'
    end
  end
  object HelpLabel: TLabel
    Left = 8
    Top = 8
    Width = 90
    Height = 13
    Caption = 'Press F1 for help'
  end
end
