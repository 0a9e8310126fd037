// The program that each floor's library is linked into whole, to show that the floor needs
// nothing from the floors above it.
int main() {
    return 0;
}
