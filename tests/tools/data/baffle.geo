// A channel 0 < x < 4, 0 < y < 1 with a baffle at x = 1.5, 0.3 < y < 0.7,
// in 9-node quadrilaterals, groups wall, inlet (x = 0), outlet (x = 4), fluid.
//   Kind 0  the baffle a curve embedded in the surface (Curve In Surface):
//           the elements on both faces share its nodes
//   Kind 1  the same, its nodes split by gmsh's Crack plugin (mesh with -0)
//   Kind 2  the channel cut along x = 1.5 into two surfaces that mesh the
//           baffle each its own way (4 and 3 segments): a slit whose faces do
//           not match
//   Kind 3  a plate 1e-4 thick: a hole in the surface
//   Kind 4  the baffle's curve in "wall" but never embedded in the surface:
//           meshed on its own, apart from the domain
//   Kind 5  a baffle 0 < y < 0.6 that touches the lower wall, embedded and
//           split by the Crack plugin (mesh with -0): "wall" holds only the
//           baffle when the plugin runs, the other walls are added after it;
//           CrackAll 1 splits the whole "wall" group, lower wall included
DefineConstant[ Kind = 0, CrackAll = 0 ];
h = 0.2;
Point(1) = {0, 0, 0, h}; Point(2) = {4, 0, 0, h}; Point(3) = {4, 1, 0, h}; Point(4) = {0, 1, 0, h};
Line(1) = {1, 2}; Line(2) = {2, 3}; Line(3) = {3, 4}; Line(4) = {4, 1};
t = (Kind == 3) ? 5e-5 : 0;
If (Kind != 5)
  Point(5) = {1.5 - t, 0.3, 0, h}; Point(6) = {1.5 - t, 0.7, 0, h};
  Line(6) = {5, 6};
EndIf
If (Kind < 2 || Kind == 4)
  Curve Loop(1) = {1, 2, 3, 4}; Plane Surface(1) = {1};
  If (Kind < 2)
    Curve{6} In Surface{1};
  EndIf
  baffle() = {6};
EndIf
If (Kind == 5)
  Point(5) = {1.5, 0, 0, h}; Point(6) = {1.5, 0.6, 0, h};
  Delete{ Line{1}; }
  Line(8) = {1, 5}; Line(9) = {5, 2}; Line(6) = {5, 6};
  Curve Loop(1) = {8, 9, 2, 3, 4}; Plane Surface(1) = {1};
  Curve{6} In Surface{1};
  baffle() = {6};
EndIf
If (Kind == 2)
  Line(7) = {5, 6};
  Point(7) = {1.5, 0, 0, h}; Point(8) = {1.5, 1, 0, h};
  Delete{ Line{1, 3}; }
  Line(8) = {1, 7}; Line(9) = {7, 2}; Line(10) = {3, 8}; Line(11) = {8, 4};
  Line(12) = {7, 5}; Line(13) = {6, 8};
  Transfinite Curve{6} = 5; Transfinite Curve{7} = 4;
  Curve Loop(1) = {8, 12, 6, 13, 11, 4}; Plane Surface(1) = {1};
  Curve Loop(2) = {9, 2, 10, -13, -7, -12}; Plane Surface(2) = {2};
  baffle() = {6, 7};
EndIf
If (Kind == 3)
  Point(9) = {1.5 + t, 0.3, 0, h}; Point(10) = {1.5 + t, 0.7, 0, h};
  Line(14) = {6, 10}; Line(15) = {10, 9}; Line(16) = {9, 5};
  Curve Loop(1) = {1, 2, 3, 4}; Curve Loop(2) = {6, 14, 15, 16};
  Plane Surface(1) = {1, 2};
  baffle() = {6, 14, 15, 16};
EndIf
Recombine Surface{:};
bottom() = Curve In BoundingBox{-1, -1e-6, -1, 5, 1e-6, 1};
top() = Curve In BoundingBox{-1, 1 - 1e-6, -1, 5, 1 + 1e-6, 1};
If (Kind != 5)
  Physical Curve("wall", 1) = {bottom(), top(), baffle()};
Else
  Physical Curve("wall", 1) = {baffle()};
  If (CrackAll)
    Physical Curve("wall", 1) += {bottom(), top()};
  EndIf
EndIf
Physical Curve("inlet", 2) = {4};
Physical Curve("outlet", 3) = {2};
Physical Surface("fluid", 4) = {Surface{:}};
If (Kind == 1 || Kind == 5)
  Mesh 2;
  SetOrder 2;
  Plugin(Crack).Dimension = 1;
  Plugin(Crack).PhysicalGroup = 1;
  Plugin(Crack).Run;
EndIf
If (Kind == 5 && !CrackAll)
  Physical Curve("wall", 1) += {bottom(), top()};
EndIf
