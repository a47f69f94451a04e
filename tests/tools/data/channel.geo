// A plane channel 0 < x < 3, 0 < y < 1 in 12 x 2 nine-node quadrilaterals,
// its groups wall (y = 0, y = 1), inlet (x = 0), outlet (x = 3) and fluid.
// make_meshes.sh sets the switches for the file kinds the importer reads:
//   TwoGroups  the domain in a second group "all" as well (MSH 2.2 then
//              gives each element once per group)
//   Probe      a group of points "probe" at the inlet's lower corner
//   Tight      the inlet chosen by a bounding box a hair too tight, which
//              catches no curve: the group is empty, and x = 0 in "wall"
DefineConstant[ TwoGroups = 0, Probe = 0, Tight = 0 ];
Point(1) = {0, 0, 0}; Point(2) = {3, 0, 0}; Point(3) = {3, 1, 0}; Point(4) = {0, 1, 0};
Line(1) = {1, 2}; Line(2) = {2, 3}; Line(3) = {3, 4}; Line(4) = {4, 1};
Curve Loop(1) = {1, 2, 3, 4}; Plane Surface(1) = {1};
Transfinite Curve{1, 3} = 13; Transfinite Curve{2, 4} = 3;
Transfinite Surface{1}; Recombine Surface{1};
If (!Tight)
  Physical Curve("wall") = {1, 3};
  Physical Curve("inlet") = {4};
Else
  inlet() = Curve In BoundingBox{-1e-6, 1e-6, -1, 1e-6, 1 - 1e-6, 1};
  wall() = {1, 3, 4};
  wall() -= inlet();
  Physical Curve("wall") = {wall()};
  Physical Curve("inlet") = {inlet()};
EndIf
Physical Curve("outlet") = {2};
Physical Surface("fluid") = {1};
If (TwoGroups)
  Physical Surface("all") = {1};
EndIf
If (Probe)
  Physical Point("probe") = {1};
EndIf
