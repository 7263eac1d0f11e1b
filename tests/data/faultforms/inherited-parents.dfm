inherited BrowserForm: TBrowserForm
  Caption = 'Browser'
  inherited TopPanel: TPanel
    Height = 60
    object WebBrowser1: TWebBrowser
      Align = alClient
      TabOrder = 0
      ControlData = {
        4C000000}
    end
    inherited ToolBar1: TToolBar
      ExplicitWidth = 400
      object BackButton: TToolButton
        Left = 0
        Top = 0
        Width = 23
        Height = 22
        Caption = 'Back'
      end
    end
    object StatusLabel: TLabel
      Left = 8
      Top = 40
      Width = 40
      Height = 13
      Caption = 'Ready'
    end
  end
  object Timer1: TTimer
    Interval = 100
  end
end
