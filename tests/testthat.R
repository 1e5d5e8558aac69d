library(testthat)
library(zTal)

test_check("zTal")
