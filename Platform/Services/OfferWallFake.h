// Stand-in for the offer-wall and placement kit. A placement is a number (0 is none). Calls are
// logged ("OfferWall.Call(name)"); a content request is answered later on the main thread
// (GameServiceFakes::RunPendingAnswers): request success then content ready, or request failure,
// as a test sets it. Showing fires content-show at once and content-dismiss later. The kit connects
// on its own: a test fires ConnectSuccess. Main thread only.
#pragma once

#include <string>

#include "Platform/Services/FakeEvent.h"
#include "Platform/Services/GameServiceFakes.h"

namespace OfferWallFake
{
// Whether answers come inside the call or on the later main-thread turn (default later).
void SetTiming(GameServiceFakes::Timing timing);
using GameServiceFakes::FakeEvent;

// The kit exists (default true); an absent kit makes no placements and never answers.
void SetAvailable(bool available);
// Placements of this name cannot be made (CreatePlacement answers 0).
void RefusePlacement(const std::string& name);
// Content requests succeed (default true) and the content becomes ready (default true).
void SetRequestsSucceed(bool succeed, const std::string& error = "no content");
void SetContentBecomesReady(bool ready);
// Content of a placement already there, as an earlier request leaves it.
void SetContent(int placement, bool available, bool ready);

int CreatePlacement(const std::string& name);
void RequestContent(int placement);
bool IsContentAvailable(int placement);
bool IsContentReady(int placement);
void ShowContent(int placement);
std::string PlacementName(int placement);
// A purchase or reward request; Completed acknowledges it.
void RequestCompleted(int request);
void ShowDefaultEarnedCurrencyAlert();
int ShownCount();

// The 25 notifications, in the kit's order.
FakeEvent<>& ConnectSuccess();
FakeEvent<>& ConnectFailure();
FakeEvent<int>& ViewWillOpen();
FakeEvent<int>& ViewDidOpen();
FakeEvent<int>& ViewWillClose();
FakeEvent<int>& ViewDidClose();
FakeEvent<>& OffersResponse();
FakeEvent<const std::string&>& OffersResponseFailure();
FakeEvent<int>& PlacementRequestSuccess();
FakeEvent<int, const std::string&>& PlacementRequestFailure();
FakeEvent<int>& PlacementContentReady();
FakeEvent<int>& PlacementContentShow();
FakeEvent<int>& PlacementContentDismiss();
FakeEvent<int, int, const std::string&>& PurchaseRequest();
FakeEvent<int, int, const std::string&, int>& RewardRequest();
FakeEvent<const std::string&, int>& AwardCurrencyResponse();
FakeEvent<const std::string&>& AwardCurrencyResponseFailure();
FakeEvent<const std::string&, int>& SpendCurrencyResponse();
FakeEvent<const std::string&>& SpendCurrencyResponseFailure();
FakeEvent<const std::string&, int>& GetCurrencyBalanceResponse();
FakeEvent<const std::string&>& GetCurrencyBalanceResponseFailure();
FakeEvent<const std::string&, int>& EarnedCurrency();
FakeEvent<>& VideoStart();
FakeEvent<const std::string&>& VideoError();
FakeEvent<>& VideoComplete();
// The handlers subscribed to all 25, summed.
int SubscribedHandlerCount();
} // namespace OfferWallFake
