object F: TX
  A = -12
  B = $FF
  C = 1.5
  D = 'it''s'#13#10'ok' +
    ' more'
  E = Form1.Button1
  F = [a, b]
  G = ( 'x'
 'y' )
  H = <
    item
      N = 1
    end
    item
    end>
  I = {
  0A0b
  FF }
  J = #$41#233
  K = #1071
  object TY [2]
  end
  inline Frame1: TFrame
  end
end
