# zTal: exact distances, k-MST graphs and graph counts.  The argument checks
# shared by the functions are in checks.R, the "kmst" graph class and its
# methods in kmst.R.
