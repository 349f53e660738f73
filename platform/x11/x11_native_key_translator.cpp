/*
 * Forwards key codes unchanged to a RawKeyTranslator and returns its answer as it is; each object
 * from makeNativeKeyTranslator() owns a separate one, so two translators share no RawKeyTranslator
 * object.
 */
#include "platform/x11/x11_native_key_translator.h"

#include "platform/x11/raw_key_translator.h"

namespace quillory::x11 {

namespace {

class X11NativeKeyTranslator final : public NativeKeyTranslator {
 public:
  std::optional<PushToTalkEvent> press(unsigned nativeKeyCode) override {
    return raw_.press(nativeKeyCode);
  }
  std::optional<PushToTalkEvent> release(unsigned nativeKeyCode) override {
    return raw_.release(nativeKeyCode);
  }

 private:
  RawKeyTranslator raw_;
};

}  // namespace

std::unique_ptr<NativeKeyTranslator> makeNativeKeyTranslator() {
  return std::make_unique<X11NativeKeyTranslator>();
}

}  // namespace quillory::x11
