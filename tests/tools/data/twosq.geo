// Two squares side by side, 0 < x < 2, 0 < y < 1, in 4-node quadrilaterals,
// groups wall (y = 0, y = 1), inlet (x = 0), outlet (x = 2) and fluid.
//   Crack     each square has its own curve at x = 1: the squares share no
//             nodes there (no Coherence)
//   Untagged  the upper wall of the second square in no group
//   Between   the curves at x = 1 in "wall" too, as Boundary{Surface{1, 2};}
//             gives them (with Crack: two squares never joined)
DefineConstant[ Crack = 0, Untagged = 0, Between = 0 ];
h = 0.25;
Point(1) = {0, 0, 0, h}; Point(2) = {1, 0, 0, h}; Point(3) = {2, 0, 0, h};
Point(4) = {2, 1, 0, h}; Point(5) = {1, 1, 0, h}; Point(6) = {0, 1, 0, h};
Line(1) = {1, 2}; Line(2) = {2, 3}; Line(3) = {3, 4}; Line(4) = {4, 5};
Line(5) = {5, 6}; Line(6) = {6, 1}; Line(7) = {2, 5};
Curve Loop(1) = {1, 7, 5, 6}; Plane Surface(1) = {1};
If (Crack)
  Point(7) = {1, 0, 0, h}; Point(8) = {1, 1, 0, h};
  Line(8) = {7, 3}; Line(9) = {4, 8}; Line(10) = {7, 8};
  Curve Loop(2) = {8, 3, 9, -10}; Plane Surface(2) = {2};
  bottom2 = 8; top2 = 9; between() = {7, 10};
Else
  Curve Loop(2) = {2, 3, 4, -7}; Plane Surface(2) = {2};
  bottom2 = 2; top2 = 4; between() = {7};
EndIf
Transfinite Surface{1, 2}; Recombine Surface{1, 2};
Physical Curve("wall") = {1, 5, bottom2};
If (!Untagged)
  Physical Curve("wall") += {top2};
EndIf
If (Between)
  Physical Curve("wall") += {between()};
EndIf
Physical Curve("inlet") = {6};
Physical Curve("outlet") = {3};
Physical Surface("fluid") = {1, 2};
