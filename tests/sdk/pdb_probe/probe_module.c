/* The module the check of the SDK's PDBs is tried on: one exported function, exported a
   second time under another name (an alias, as the library's GetAPIVersion functions). */
int ProbeAnswer(int question) {
  return question * 2 + 1;
}
