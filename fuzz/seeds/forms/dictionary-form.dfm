object Main: TForm
  Caption = 'File'
  object Dict: TKivoMultiStreamDD
    DDName = 'Main'
    DDReaderID = 'KivoTextCSV'
    Dictionary.Data = {
      2244444B6579222C22436F646550616765222C225365714E6F222C2244697370
      6C617956616C7565222C0D0A2246696C65222C2231323532222C2C2244617465
      69222C0D0A}
  end
  object Button1: TButton
    Caption = 'File'
    Hint = 'File'
  end
  object PageControl1: TPageControl
    object TabSheet1: TTabSheet
      Caption = 'File'
    end
  end
end
