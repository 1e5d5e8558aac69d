# Data sets shared by the tests of the graph, its methods and its pictures.
arrests <- scale(as.matrix(datasets::USArrests))   # 50 states, labelled
d_arrests <- dist_exact(arrests)
