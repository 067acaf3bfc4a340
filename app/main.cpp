// qvr: runs the game whose data lies in the current folder.
int main() { return 0; }
