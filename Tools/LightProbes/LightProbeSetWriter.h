// The light-probe set writer: from probe positions (and their baked SH) the cells a LightProbes
// object stores: the Delaunay tetrahedra inside the probes' convex hull, one open outer cell beyond
// each hull triangle, the neighbours across every face and a hull ray per probe.
#pragma once

#include <string>
#include <vector>

#include "Runtime/Foundation/Math/SphericalHarmonicsL2.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Lighting/LightProbes.h"

struct LightProbeCells
{
    std::vector<LightProbeTetrahedron> tetrahedra;
    std::vector<Vector3f> hullRays;
};

// False, with the reason in error, for fewer than four probes, probes all in one plane, or a
// position that is not finite. Repeated positions are merged into the first.
bool BuildLightProbeCells(const std::vector<Vector3f>& positions, LightProbeCells& out, std::string& error);

// The cells built and set on probes with the positions and coefficients.
bool WriteLightProbeSet(const std::vector<Vector3f>& positions, const std::vector<SphericalHarmonicsL2>& coefficients,
                        LightProbes& probes, std::string& error);
