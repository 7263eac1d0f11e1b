object Main: TForm
  Caption = 'Caf'#233' '#8364#55357#56832
  Hint = 'Grüß' +
    'e aus Köln'
  Items.Strings = (
    'one'
    #$E9)
  Columns = <
    item
      Caption = 'x'
    end
    item
    end>
	object TLabel
	  Caption = #1055#1088#1080#1074#1077#1090
	end
end
