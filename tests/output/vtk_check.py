"""Reads a VTK legacy file with VTK's own reader and prints what it found.

Usage: python3 vtk_check.py FILE
Output lines: "points N", "cells N", "types T1 T2 ...", "orphans N" (points of
no cell), "crooked N" (mid-edge points off their edges), "measure TOTAL",
"minmeasure MIN" (volumes of 3-D cells from their VTK triangulation, areas of
2-D cells), then "array NAME NCOMP NTUPLES V1 V2 ..." per point-data array.
Exit status 1 when the reader reports an error or reads no grid.
"""
import sys

import vtk



def main():
    reader = vtk.vtkUnstructuredGridReader()
    reader.SetFileName(sys.argv[1])
    reader.ReadAllVectorsOn()
    reader.ReadAllScalarsOn()
    errors = []
    reader.AddObserver("ErrorEvent", lambda obj, ev: errors.append(ev))
    log = sys.argv[1] + ".log"
    out = vtk.vtkFileOutputWindow()
    out.SetFileName(log)
    vtk.vtkOutputWindow.SetInstance(out)
    vtk.vtkLogger.SetStderrVerbosity(vtk.vtkLogger.VERBOSITY_OFF)
    reader.Update()
    try:
        with open(log) as f:
            if f.read().strip():
                errors.append("warning")
    except OSError:
        pass
    grid = reader.GetOutput()
    if errors or grid is None or grid.GetNumberOfPoints() == 0:
        print("error")
        return 1
    print("points", grid.GetNumberOfPoints())
    print("cells", grid.GetNumberOfCells())
    print("types", " ".join(str(grid.GetCellType(i)) for i in range(grid.GetNumberOfCells())))
    used = set()
    for i in range(grid.GetNumberOfCells()):
        cids = grid.GetCell(i).GetPointIds()
        used.update(cids.GetId(k) for k in range(cids.GetNumberOfIds()))
    print("orphans", grid.GetNumberOfPoints() - len(used))
    # Edges of quadratic cells whose middle point is not halfway between its
    # ends (straight-sided meshes only): a node in the wrong place of the cell.
    crooked = 0
    for i in range(grid.GetNumberOfCells()):
        cell = grid.GetCell(i)
        for k in range(cell.GetNumberOfEdges()):
            edge = cell.GetEdge(k)
            if edge.GetNumberOfPoints() != 3:
                continue
            a, b, m = (edge.GetPoints().GetPoint(j) for j in range(3))
            if max(abs(m[j] - (a[j] + b[j]) / 2) for j in range(3)) > 1e-9:
                crooked += 1
    print("crooked", crooked)
    total = 0.0
    smallest = None
    ids = vtk.vtkIdList()
    pts = vtk.vtkPoints()
    for i in range(grid.GetNumberOfCells()):
        cell = grid.GetCell(i)
        m = 0.0
        if cell.GetCellDimension() == 3:
            cell.Triangulate(0, ids, pts)
            for t in range(0, pts.GetNumberOfPoints(), 4):
                v = vtk.vtkTetra.ComputeVolume(pts.GetPoint(t), pts.GetPoint(t + 1),
                                               pts.GetPoint(t + 2), pts.GetPoint(t + 3))
                smallest = v if smallest is None else min(smallest, v)
                m += v
        elif cell.GetCellDimension() == 2:
            # signed area in the x-y plane (shoelace over the corners, which
            # come first and are as many as the edges)
            n = cell.GetNumberOfEdges()
            p = [cell.GetPoints().GetPoint(k) for k in range(n)]
            m = 0.5 * sum(p[k][0] * p[(k + 1) % n][1] - p[(k + 1) % n][0] * p[k][1]
                          for k in range(n))
            smallest = m if smallest is None else min(smallest, m)
        total += m
    print("measure %.12g" % total)
    print("minmeasure %.12g" % (smallest if smallest is not None else 0.0))
    pd = grid.GetPointData()
    for a in range(pd.GetNumberOfArrays()):
        arr = pd.GetArray(a)
        vals = [arr.GetComponent(t, c) for t in range(arr.GetNumberOfTuples())
                for c in range(arr.GetNumberOfComponents())]
        print("array", arr.GetName(), arr.GetNumberOfComponents(), arr.GetNumberOfTuples(),
              " ".join("%.9g" % v for v in vals))
    return 0


if __name__ == "__main__":
    sys.exit(main())
