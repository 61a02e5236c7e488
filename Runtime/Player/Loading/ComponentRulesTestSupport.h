// Test support: stand-ins under the identifiers the component rules name (renderers, mesh
// filter, text mesh, bodies, 2D colliders, audio), registered once. Defined in ComponentRulesTests.cpp.
#pragma once

void RegisterComponentRuleStandIns();
