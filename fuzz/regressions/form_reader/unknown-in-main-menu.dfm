object Foreign: TVendorForm
  Left = 1
  object MainMenu1: TMainMenu
    object Ribbon1: TVendorRibbon
      object File1: TMenuItem
        Caption = 'File'
      end
    end
    object Edit1: TMenuItem
      Caption = 'Edit'
    end
  end
  object ActionList1: TActionList
    object Timer1: TVendorTimer
    end
    object Button1: TButton
    end
  end
end
