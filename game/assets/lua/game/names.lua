-- Names the sample world gives its places.
return { "北门", "集市", "渡口" }
