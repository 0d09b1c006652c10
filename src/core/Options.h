#pragma once
// The options record [Default] and the shared settings loaded from it.

// CurrencySymbol from the company profile (RepAdd2 + " ", else "US$ ").
// Errors reach the caller.
void LoadCurrencySymbol();
// Loads template, code and name rules, picture rules, page size, currency,
// link rule and default unit into the shared state, writes the normalised
// values back and copies the currency into Person.RepAdd2. Reports its errors.
void LoadOptions();
// Loads AutoItemCode, DimensionUnit and VolumeUnit; makes sure the Label row
// and the category root exist. Reports its errors.
void LoadGlobalSettings();
