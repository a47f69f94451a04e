#!/bin/sh
# The gmsh files of the importer's tests (gmsh_import_test.cpp), made by the
# gmsh of Debian (4.8.4) from the .geo files beside them:
#   channel_split41.msh       partitioned MSH 4.1 (gmsh -part 2)
#   channel_twogroups22.msh   MSH 2.2, the domain in two physical groups
#   channel_parametric22.msh  MSH 2.2 with $ParametricNodes
#   channel_probe22.msh       MSH 2.2 with a group of points
#   pipe_split41.msh          partitioned MSH 4.1, 4-node tetrahedra
set -e
cd "$(dirname "$0")"
g="gmsh -v 0"
$g -2 -order 2 -part 2 channel.geo -format msh41 -o channel_split41.msh
$g -2 -order 2 -setnumber TwoGroups 1 channel.geo -format msh22 -o channel_twogroups22.msh
$g -2 -order 2 -setnumber Mesh.SaveParametric 1 channel.geo -format msh22 \
  -o channel_parametric22.msh
$g -2 -order 2 -setnumber Probe 1 channel.geo -format msh22 -o channel_probe22.msh
$g -3 -part 2 pipe.geo -format msh41 -o pipe_split41.msh
