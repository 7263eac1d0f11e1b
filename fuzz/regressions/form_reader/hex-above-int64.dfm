object F: TForm
  Tag = 1
  object T: TVendorTimer
    Interval = $8000000000000000
  end
end
