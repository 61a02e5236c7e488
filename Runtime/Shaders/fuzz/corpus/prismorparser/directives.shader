#line 40
#warning careful
Shader "Lines" { SubShader { Pass { ColorMaterial AmbientAndDiffuse } } Fallback Off }
