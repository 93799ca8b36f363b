#pragma once

class QLineEdit;

// Selects the whole text of the box, so that typing replaces it.
void SelezionaTesto(QLineEdit* box);
