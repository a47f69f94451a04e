// A plane channel 4 x 1 for flowfe-tools gmsh: 16 x 4 nine-node
// quadrilaterals (Recombine and -order 2), the inlet at x = 0, the outlet at
// x = 4, walls at y = 0 and y = 1.
//   gmsh -2 -order 2 channel.geo -o channel.msh
L = 4; H = 1;
Point(1) = {0, 0, 0}; Point(2) = {L, 0, 0}; Point(3) = {L, H, 0}; Point(4) = {0, H, 0};
Line(1) = {1, 2}; Line(2) = {2, 3}; Line(3) = {3, 4}; Line(4) = {4, 1};
Curve Loop(1) = {1, 2, 3, 4};
Plane Surface(1) = {1};
Transfinite Curve{1, 3} = 17; Transfinite Curve{2, 4} = 5;
Transfinite Surface{1}; Recombine Surface{1};
Physical Curve("wall") = {1, 3};
Physical Curve("inlet") = {4};
Physical Curve("outlet") = {2};
Physical Surface("fluid") = {1};
