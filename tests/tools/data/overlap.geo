// Two rectangles that overlap, meshed apart (no BooleanFragments): 0 < x < 1
// and 0.6 < x < 1.6, 4-node quadrilaterals, every boundary curve in a group;
// no two nodes meet.
h = 0.25;
Point(1) = {0, 0, 0, h}; Point(2) = {1, 0, 0, h}; Point(3) = {1, 1, 0, h}; Point(4) = {0, 1, 0, h};
Point(5) = {0.6, 0.1, 0, h}; Point(6) = {1.6, 0.1, 0, h}; Point(7) = {1.6, 1.1, 0, h};
Point(8) = {0.6, 1.1, 0, h};
Line(1) = {1, 2}; Line(2) = {2, 3}; Line(3) = {3, 4}; Line(4) = {4, 1};
Line(5) = {5, 6}; Line(6) = {6, 7}; Line(7) = {7, 8}; Line(8) = {8, 5};
Curve Loop(1) = {1, 2, 3, 4}; Plane Surface(1) = {1};
Curve Loop(2) = {5, 6, 7, 8}; Plane Surface(2) = {2};
Transfinite Surface{1, 2}; Recombine Surface{1, 2};
Physical Curve("wall") = {1, 2, 3, 5, 7, 8};
Physical Curve("inlet") = {4};
Physical Curve("outlet") = {6};
Physical Surface("fluid") = {1, 2};
