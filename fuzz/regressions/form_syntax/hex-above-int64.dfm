object F: TX
  C = $8000000000000000
end
