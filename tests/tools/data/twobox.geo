// Two OpenCASCADE boxes side by side, 0 < x < 2, 0 < y, z < 1, in 4-node
// tetrahedra, groups wall, inlet (x = 0), outlet (x = 2) and fluid.
//   Crack      the boxes are not joined (no BooleanFragments): each has its
//              own face at x = 1, and they share no nodes there
//   InnerWall  the face between the boxes in "wall" too, as the boundaries
//              of both volumes (Boundary{Volume{1, 2};}) give it
//   Hex        8-node hexahedra, 2 x 2 x 2 in each box
SetFactory("OpenCASCADE");
DefineConstant[ Crack = 0, InnerWall = 0, Hex = 0 ];
Box(1) = {0, 0, 0, 1, 1, 1};
Box(2) = {1, 0, 0, 1, 1, 1};
If (!Crack)
  BooleanFragments{ Volume{1}; Delete; }{ Volume{2}; Delete; }
EndIf
Mesh.MeshSizeMax = 1;
If (Hex)
  Transfinite Curve{:} = 3; Transfinite Surface{:}; Transfinite Volume{:};
  Recombine Surface{:};
EndIf
eps = 1e-6;
inlet() = Surface In BoundingBox{-eps, -eps, -eps, eps, 1 + eps, 1 + eps};
outlet() = Surface In BoundingBox{2 - eps, -eps, -eps, 2 + eps, 1 + eps, 1 + eps};
mid() = Surface In BoundingBox{1 - eps, -eps, -eps, 1 + eps, 1 + eps, 1 + eps};
all() = Surface{:};
wall() = all();
wall() -= inlet();
wall() -= outlet();
If (!InnerWall)
  wall() -= mid();
EndIf
Physical Surface("wall") = {wall()};
Physical Surface("inlet") = {inlet()};
Physical Surface("outlet") = {outlet()};
Physical Volume("fluid") = {Volume{:}};
