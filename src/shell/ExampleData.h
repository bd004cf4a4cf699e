#pragma once
// What a new, empty database starts with: example responses and quick texts
// from the record files beside the program, an example contact, a welcome
// message in the Inbox and an example product.

#include <QString>

class DataModule;

// The folder of the example record files and the product image.
QString ExampleFolder();

// Imports the example responses; whether the first one was added.
bool CreateExampleResponses();
// Imports the example quick texts, and the one that lists every field once
// both listings could be written.
void CreateExampleQuickTexts();
// The example contact, the welcome message (unless SkipWelcome or the page is
// missing) and the example product (unless one of its name exists).
void CreateExampleRecords(bool SkipWelcome);
