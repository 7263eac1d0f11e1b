object SymbolsForm: TSymbolsForm
  Caption = 'Symbole '#169' 2026'
  ClientHeight = 120
  ClientWidth = 240
  object Accent: TLabel
    Left = 8
    Top = 8
    Caption = 'Caf'#233
    Hint = 'Men'#250' del d'#237'a'
  end
  object Cyrillic: TLabel
    Left = 8
    Top = 24
    Caption = #1055#1088#1080#1074#1077#1090
  end
  object Euro: TButton
    Left = 8
    Top = 40
    Width = 75
    Height = 25
    Caption = 'Pay in '#8364
    Hint = 'Smile '#55357#56832
  end
  object Raw: TLabel
    Left = 8
    Top = 72
    Caption = 'Größe ändern'
  end
  object Long: TLabel
    Left = 8
    Top = 88
    Caption = 
      'A caption long enough that the designer split it over two lines, ' +
      'the way long texts are stored'
  end
  object Images: TImageList
    Left = 200
    Top = 8
    Bitmap = {
      494C010101000400040010001000FFFFFFFFFF10FFFFFFFFFFFFFFFF424D3600
      0000000000003600000028000000}
  end
end
