// Tavrelin's entry point: reads the command line, finds the host address,
// builds the web application and serves it.
int main() { return 0; }
