// A pipe of radius 0.5 and length 4 along x in 4-node tetrahedra, its groups
// wall, inlet (x = 0), outlet (x = 4) and fluid.
SetFactory("OpenCASCADE");
Cylinder(1) = {0, 0, 0, 4, 0, 0, 0.5};
Mesh.MeshSizeMax = 0.35;
Physical Volume("fluid") = {1};
Physical Surface("wall") = {1};
Physical Surface("inlet") = {3};
Physical Surface("outlet") = {2};
