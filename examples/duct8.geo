// A square duct 1 x 1 x 10 along z for flowfe-tools gmsh: 2 x 2 x 100 eight-node
// hexahedra (Recombine), the inlet at z = 0, the outlet at z = 10, walls on
// the four sides; the deck of the tool examples in docs/tools.md.
//   gmsh -3 duct8.geo -o hex.msh
Point(1) = {0, 0, 0}; Point(2) = {1, 0, 0}; Point(3) = {1, 1, 0}; Point(4) = {0, 1, 0};
Line(1) = {1, 2}; Line(2) = {2, 3}; Line(3) = {3, 4}; Line(4) = {4, 1};
Curve Loop(1) = {1, 2, 3, 4};
Plane Surface(1) = {1};
Transfinite Curve{1, 2, 3, 4} = 3;
Transfinite Surface{1}; Recombine Surface{1};
out[] = Extrude {0, 0, 10} { Surface{1}; Layers{100}; Recombine; };
Physical Surface("inlet") = {1};
Physical Surface("outlet") = {out[0]};
Physical Surface("wall") = {out[2], out[3], out[4], out[5]};
Physical Volume("fluid") = {out[1]};
