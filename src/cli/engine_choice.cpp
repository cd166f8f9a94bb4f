#include "cli/engine_choice.h"

#include "batch/instances.h"

#ifdef INKVEIL_HAVE_BUILTIN_ENGINE
#include "engine/builtin_engine.h"
#endif
#ifdef INKVEIL_HAVE_WORD_COM
#include "winword/word_com.h"
#endif

namespace inkveil::cli {

namespace {

// The primed factory together with the factory it draws on.
class OwningPrimedFactory : public word::ApplicationFactory {
  public:
    explicit OwningPrimedFactory(std::unique_ptr<word::ApplicationFactory> factory)
        : factory_(std::move(factory)), primed_(*factory_) {}

    std::unique_ptr<word::Application> Create(const std::string& progId) override {
        return primed_.Create(progId);
    }

  private:
    std::unique_ptr<word::ApplicationFactory> factory_;
    PrimedFactory primed_;  // after factory_, so that it is gone first
};

}  // namespace

std::variant<std::unique_ptr<word::ApplicationFactory>, EngineUnavailable> MakeEngineFactory(
    EngineChoice choice) {
    if (choice == EngineChoice::Word) {
#ifdef INKVEIL_HAVE_WORD_COM
        return winword::MakeWordComFactory();
#else
        return EngineUnavailable{
            "此系统上无法使用 Word 自动化（--engine word 只能在安装了 Microsoft Word 的 Windows "
            "上使用），请改用 --engine builtin"};
#endif
    }
#ifdef INKVEIL_HAVE_BUILTIN_ENGINE
    // auto takes the built-in engine for now, on every system.
    return engine::MakeBuiltinEngineFactory();
#else
    return EngineUnavailable{"此版本不含内置引擎，请使用 --engine word"};
#endif
}

std::variant<std::unique_ptr<word::ApplicationFactory>, EngineUnavailable> WithFirstInstance(
    std::unique_ptr<word::ApplicationFactory> factory) {
    try {
        return std::make_unique<OwningPrimedFactory>(std::move(factory));
    } catch (const std::exception& failure) {
        return EngineUnavailable{"无法启动文字处理程序：" + std::string(failure.what())};
    }
}

bool AllowsParallelInstances(EngineChoice choice) {
    return choice != EngineChoice::Word;
}

}  // namespace inkveil::cli
