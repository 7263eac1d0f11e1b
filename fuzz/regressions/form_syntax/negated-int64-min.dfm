object F: TX
  A = -$8000000000000000
end
