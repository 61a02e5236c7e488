#include "Tools/GameData/GroundContent.h"

#include "Game/GameLiterals.h"
#include "Runtime/Physics2D/BoxCollider2D.h"
#include "Runtime/Physics2D/EdgeCollider2D.h"
#include "Tools/GameData/SceneBuilder.h"

void AddTurfAndHole(SceneBuilder& b, GameObject& root, float holeX, float rightWidth, Sprite& grass, Sprite& cup)
{
    using namespace GameLiterals;
    const float leftWidth = holeX - 0.5f + 10.0f;
    const float leftX = -10.0f + leftWidth * 0.5f;
    GameObject& left = b.Make("TurfLeft", leftX, -3.5f, &root);
    left.SetTag(uint16_t(GameTagOf(kTagGround)));
    b.Draw(left, grass, leftWidth, 2.0f, 1);
    // The top's edge in three pieces: the tee pad the resting ball sits on is no ground, so the
    // shot's first physics step, which still finds the ball in contact, does not stop its trail.
    const float padLeft = kTeeX - kTeePadHalfWidth, padRight = kTeeX + kTeePadHalfWidth;
    EdgeCollider2D& leftEdge = b.Add<EdgeCollider2D>(left);
    const Vector2f leftTop[] = {Vector2f(-0.5f, 0.5f), Vector2f((padLeft - leftX) / leftWidth, 0.5f)};
    leftEdge.SetPoints(leftTop, 2);
    const Vector2f padTop[] = {Vector2f(-kTeePadHalfWidth, 0.0f), Vector2f(kTeePadHalfWidth, 0.0f)};
    b.Add<EdgeCollider2D>(b.Make("TeePad", kTeeX, -2.5f, &root)).SetPoints(padTop, 2);
    GameObject& fairway = b.Make("Fairway", 0.0f, -2.5f, &root);
    fairway.SetTag(uint16_t(GameTagOf(kTagGround)));
    const Vector2f fairwayTop[] = {Vector2f(padRight, 0.0f), Vector2f(holeX - 0.5f, 0.0f)};
    b.Add<EdgeCollider2D>(fairway).SetPoints(fairwayTop, 2);
    GameObject& right = b.Make("TurfRight", holeX + 0.5f + rightWidth * 0.5f, -3.5f, &root);
    right.SetTag(uint16_t(GameTagOf(kTagGround)));
    b.Draw(right, grass, rightWidth, 2.0f, 1);
    b.Add<BoxCollider2D>(right).SetSize(Vector2f(1, 1));
    b.Draw(b.Make("Cup", holeX, -3.75f, &root), cup, 1.0f, 1.5f, 0);
    b.Area(b.Make("HoleArea", holeX, -3.9f, &root), kTagHole, 0.9f, 0.6f);
}
