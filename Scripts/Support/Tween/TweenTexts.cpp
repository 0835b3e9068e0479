#include "Scripts/Support/Tween/TweenTexts.h"

System::String* Support::CallbackHostKey(System::String* callbackKey)
{
    return System::String::Concat(callbackKey, TweenText(KeyHost));
}

System::String* Support::CallbackArgumentKey(System::String* callbackKey)
{
    return System::String::Concat(callbackKey, TweenText(ArgumentSuffix));
}
