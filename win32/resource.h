// Identifiers shared by the resource script and the code that loads its resources. A guard
// rather than #pragma once, which windres does not understand.
#ifndef KUZMERKA_WIN32_RESOURCE_H
#define KUZMERKA_WIN32_RESOURCE_H

#define KUZMERKA_ICON 1
#define KUZMERKA_REWARD 2
#define KUZMERKA_INPUT_BOX 100
#define KUZMERKA_INPUT_PROMPT 101
#define KUZMERKA_INPUT_ANSWER 102

#endif
