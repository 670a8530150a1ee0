// Process entry of the unit; the start-up sequence itself lives in the
// service layer.
int main() { return 0; }
