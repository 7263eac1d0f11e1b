inherited Base: TForm
  Caption = 'Derived'
  inherited MainMenu1: TMainMenu
    inherited File1: TMenuItem
      Caption = 'Datei'
      object Open2: TMenuItem
        Caption = 'Open'
        Action = Open1
      end
    end
  end
  inherited Panel1: TPanel
    Left = 8
    object Label1: TLabel
      Caption = 'Name'
    end
  end
  inherited Dict1: TKivoMultiStreamDD
    Dictionary.Data = {
      2244444B6579222C22436F646550616765222C225365714E6F222C2244697370
      6C617956616C7565222C0D0A224F70656E222C2231323532222C2C224F656666
      6E656E222C0D0A}
  end
end
