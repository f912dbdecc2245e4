#pragma once
// Registers the service components (TimerAds, GAEvent, FacebookEvent, FacebookSdk) with the
// engine's registry, once; the app calls it from RegisterComponents().

void RegisterServicesComponents();
