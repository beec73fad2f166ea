// slidestack: the game, its headless runner and its tools (app/app_main.cpp).
namespace app { int main(int argc, char** argv); }

int main(int argc, char** argv) { return app::main(argc, argv); }
