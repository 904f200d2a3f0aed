[VERSION]
0.994
[INFOBOX]
 7.28659500000000E+0005
REGLER.SIM
[TITLE]
TAVO - Messung
Times New Roman
16
0
[Axis]
Times New Roman
8
0
[CURVES]
2
[POINTS]
3
[CURVE]
Achsen
0
0
1
 0.00000000000000E+0000
 5.00000000000000E-0001
 1.00000000000000E+0000
[CURVE]
Ausgang Ü
0
255
1
 INF                   
 NAN                   
-INF                   
