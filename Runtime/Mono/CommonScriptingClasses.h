// Scripting bridge: the script classes and methods the engine calls by name, looked up once at
// start-up. Each entry: member, assembly, namespace, class (and method), required.
#pragma once

#include "Runtime/Mono/ScriptingTypes.h"

// Names the script classes and methods the engine looks up, and turns both lists into the pointer
// fields of one struct. Each list is an X-macro: the caller passes a macro as X, and the list
// applies it to every entry. A class entry has five arguments and a method entry six, because the
// method name follows its class, so the lists need separate expanders. CommonScriptingClasses
// expands both with null initialisers, and FillCommonScriptingClasses has to run before the fields
// hold anything. The member and its lookup strings sit in one entry, so a new entry here also
// declares its field.
#define VELTO_COMMON_SCRIPTING_CLASSES(X) \
    X(monoBehaviour, "VeltoEngine.dll", "VeltoEngine", "MonoBehaviour", true) \
    X(component, "VeltoEngine.dll", "VeltoEngine", "Component", true) \
    X(scriptableObject, "VeltoEngine.dll", "VeltoEngine", "ScriptableObject", true) \
    X(vector2, "VeltoEngine.dll", "VeltoEngine", "Vector2", true) \
    X(vector3, "VeltoEngine.dll", "VeltoEngine", "Vector3", true) \
    X(vector4, "VeltoEngine.dll", "VeltoEngine", "Vector4", true) \
    X(rect, "VeltoEngine.dll", "VeltoEngine", "Rect", true) \
    X(rectOffset, "VeltoEngine.dll", "VeltoEngine", "RectOffset", true) \
    X(quaternion, "VeltoEngine.dll", "VeltoEngine", "Quaternion", true) \
    X(matrix4x4, "VeltoEngine.dll", "VeltoEngine", "Matrix4x4", true) \
    X(bounds, "VeltoEngine.dll", "VeltoEngine", "Bounds", true) \
    X(resolution, "VeltoEngine.dll", "VeltoEngine", "Resolution", true) \
    X(particle, "VeltoEngine.dll", "VeltoEngine", "Particle", true) \
    X(color, "VeltoEngine.dll", "VeltoEngine", "Color", true) \
    X(color32, "VeltoEngine.dll", "VeltoEngine", "Color32", true) \
    X(sphericalHarmonicsL2, "VeltoEngine.dll", "VeltoEngine.Rendering", "SphericalHarmonicsL2", true) \
    X(camera, "VeltoEngine.dll", "VeltoEngine", "Camera", true) \
    X(renderTexture, "VeltoEngine.dll", "VeltoEngine", "RenderTexture", true) \
    X(layerMask, "VeltoEngine.dll", "VeltoEngine", "LayerMask", true) \
    X(waitForSeconds, "VeltoEngine.dll", "VeltoEngine", "WaitForSeconds", true) \
    X(waitForFixedUpdate, "VeltoEngine.dll", "VeltoEngine", "WaitForFixedUpdate", true) \
    X(waitForEndOfFrame, "VeltoEngine.dll", "VeltoEngine", "WaitForEndOfFrame", true) \
    X(characterInfo, "VeltoEngine.dll", "VeltoEngine", "CharacterInfo", true) \
    X(coroutine, "VeltoEngine.dll", "VeltoEngine", "Coroutine", true) \
    X(object, "VeltoEngine.dll", "VeltoEngine", "Object", true) \
    X(event, "VeltoEngine.dll", "VeltoEngine", "Event", true) \
    X(event2, "VeltoEngine.dll", "VeltoEngine", "Event", true) \
    X(serializeField, "VeltoEngine.dll", "VeltoEngine", "SerializeField", true) \
    X(iSerializationCallbackReceiver, "VeltoEngine.dll", "VeltoEngine", "ISerializationCallbackReceiver", true) \
    X(gUIStyle, "VeltoEngine.dll", "VeltoEngine", "GUIStyle", true) \
    X(textGenerator, "VeltoEngine.dll", "VeltoEngine", "TextGenerator", true) \
    X(animationCurve, "VeltoEngine.dll", "VeltoEngine", "AnimationCurve", true) \
    X(boneWeight, "VeltoEngine.dll", "VeltoEngine", "BoneWeight", true) \
    X(animationEvent, "VeltoEngine.dll", "VeltoEngine", "AnimationEvent", true) \
    X(assetBundleRequest, "VeltoEngine.dll", "VeltoEngine", "AssetBundleRequest", true) \
    X(asyncOperation, "VeltoEngine.dll", "VeltoEngine", "AsyncOperation", true) \
    X(resourceRequest, "VeltoEngine.dll", "VeltoEngine", "ResourceRequest", true) \
    X(assetBundleCreateRequest, "VeltoEngine.dll", "VeltoEngine", "AssetBundleCreateRequest", true) \
    X(cacheIndex, "VeltoEngine.dll", "VeltoEngine", "CacheIndex", true) \
    X(keyframe, "VeltoEngine.dll", "VeltoEngine", "Keyframe", true) \
    X(systemIEnumerator, "mscorlib.dll", "System.Collections", "IEnumerator", true) \
    X(systemObject, "mscorlib.dll", "System", "Object", true) \
    X(systemString, "mscorlib.dll", "System", "String", true) \
    X(systemInt32, "mscorlib.dll", "System", "Int32", true) \
    X(systemSingle, "mscorlib.dll", "System", "Single", true) \
    X(systemDouble, "mscorlib.dll", "System", "Double", true) \
    X(systemByte, "mscorlib.dll", "System", "Byte", true) \
    X(systemIntPtr, "mscorlib.dll", "System", "IntPtr", true) \
    X(systemUInt16, "mscorlib.dll", "System", "UInt16", true) \
    X(systemUInt32, "mscorlib.dll", "System", "UInt32", true) \
    X(systemInt16, "mscorlib.dll", "System", "Int16", true) \
    X(systemInt64, "mscorlib.dll", "System", "Int64", true) \
    X(systemBoolean, "mscorlib.dll", "System", "Boolean", true) \
    X(systemMulticastDelegate, "mscorlib.dll", "System", "MulticastDelegate", true) \
    X(systemHashtable, "mscorlib.dll", "System.Collections", "Hashtable", true) \
    X(systemArrayList, "mscorlib.dll", "System.Collections", "ArrayList", true) \
    X(systemIList, "mscorlib.dll", "System.Collections", "IList", true) \
    X(systemIDictionary, "mscorlib.dll", "System.Collections", "IDictionary", true) \
    X(systemDateTime, "mscorlib.dll", "System", "DateTime", true) \
    X(systemEnum, "mscorlib.dll", "System", "Enum", true) \
    X(assemblyIsEditorAssembly, "VeltoEngine.dll", "VeltoEngine", "AssemblyIsEditorAssembly", true) \
    X(gradient, "VeltoEngine.dll", "VeltoEngine", "Gradient", true) \
    X(gradientColorKey, "VeltoEngine.dll", "VeltoEngine", "GradientColorKey", true) \
    X(gradientAlphaKey, "VeltoEngine.dll", "VeltoEngine", "GradientAlphaKey", true) \
    X(animator, "VeltoEngine.dll", "VeltoEngine", "Animator", true) \
    X(animatorStateInfo, "VeltoEngine.dll", "VeltoEngine", "AnimatorStateInfo", true) \
    X(animatorTransitionInfo, "VeltoEngine.dll", "VeltoEngine", "AnimatorTransitionInfo", true) \
    X(animatorClipInfo, "VeltoEngine.dll", "VeltoEngine", "AnimatorClipInfo", true) \
    X(skeletonBone, "VeltoEngine.dll", "VeltoEngine", "SkeletonBone", true) \
    X(humanBone, "VeltoEngine.dll", "VeltoEngine", "HumanBone", true) \
    X(sharedBetweenAnimatorsAttribute, "VeltoEngine.dll", "VeltoEngine", "SharedBetweenAnimatorsAttribute", true) \
    X(stateMachineBehaviour, "VeltoEngine.dll", "VeltoEngine", "StateMachineBehaviour", true) \
    X(uIVertex, "VeltoEngine.dll", "VeltoEngine", "UIVertex", true) \
    X(uICharInfo, "VeltoEngine.dll", "VeltoEngine", "UICharInfo", true) \
    X(uILineInfo, "VeltoEngine.dll", "VeltoEngine", "UILineInfo", true) \
    X(gameCenterPlatform, "VeltoEngine.dll", "VeltoEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", true) \
    X(gcAchievementData, "VeltoEngine.dll", "VeltoEngine.SocialPlatforms.GameCenter", "GcAchievementData", true) \
    X(gcAchievementDescriptionData, "VeltoEngine.dll", "VeltoEngine.SocialPlatforms.GameCenter", "GcAchievementDescriptionData", true) \
    X(gcScoreData, "VeltoEngine.dll", "VeltoEngine.SocialPlatforms.GameCenter", "GcScoreData", true) \
    X(gcUserProfileData, "VeltoEngine.dll", "VeltoEngine.SocialPlatforms.GameCenter", "GcUserProfileData", true) \
    X(display, "VeltoEngine.dll", "VeltoEngine", "Display", true) \
    X(reflectionProbeBlendInfo, "VeltoEngine.dll", "VeltoEngine.Rendering", "ReflectionProbeBlendInfo", true) \
    X(raycastHit, "VeltoEngine.dll", "VeltoEngine", "RaycastHit", false) \
    X(raycastHit2D, "VeltoEngine.dll", "VeltoEngine", "RaycastHit2D", false) \
    X(animationState, "VeltoEngine.dll", "VeltoEngine", "AnimationState", false) \
    X(collider, "VeltoEngine.dll", "VeltoEngine", "Collider", false) \
    X(wWW, "VeltoEngine.dll", "VeltoEngine", "WWW", false) \
    X(mesh, "VeltoEngine.dll", "VeltoEngine", "Mesh", false) \
    X(lOD, "VeltoEngine.dll", "VeltoEngine", "LOD", false) \
    X(collision, "VeltoEngine.dll", "VeltoEngine", "Collision", false) \
    X(contactPoint, "VeltoEngine.dll", "VeltoEngine", "ContactPoint", false) \
    X(controllerColliderHit, "VeltoEngine.dll", "VeltoEngine", "ControllerColliderHit", false) \
    X(collision2D, "VeltoEngine.dll", "VeltoEngine", "Collision2D", false) \
    X(contactPoint2D, "VeltoEngine.dll", "VeltoEngine", "ContactPoint2D", false) \
    X(clothSphereColliderPair, "VeltoEngine.dll", "VeltoEngine", "ClothSphereColliderPair", false) \
    X(rPC, "VeltoEngine.dll", "VeltoEngine", "RPC", false) \
    X(hostData, "VeltoEngine.dll", "VeltoEngine", "HostData", false) \
    X(bitStream, "VeltoEngine.dll", "VeltoEngine", "BitStream", false) \
    X(networkPlayer, "VeltoEngine.dll", "VeltoEngine", "NetworkPlayer", false) \
    X(networkViewID, "VeltoEngine.dll", "VeltoEngine", "NetworkViewID", false) \
    X(networkMessageInfo, "VeltoEngine.dll", "VeltoEngine", "NetworkMessageInfo", false) \
    X(terrain, "VeltoEngine.dll", "VeltoEngine", "Terrain", false) \
    X(detailPrototype, "VeltoEngine.dll", "VeltoEngine", "DetailPrototype", false) \
    X(treePrototype, "VeltoEngine.dll", "VeltoEngine", "TreePrototype", false) \
    X(treeInstance, "VeltoEngine.dll", "VeltoEngine", "TreeInstance", false) \
    X(splatPrototype, "VeltoEngine.dll", "VeltoEngine", "SplatPrototype", false) \
    X(cachedFile, "VeltoEngine.dll", "VeltoEngine", "CachedFile", false) \
    X(imageEffectOpaque, "VeltoEngine.dll", "VeltoEngine", "ImageEffectOpaque", false) \
    X(commandBuffer, "VeltoEngine.dll", "VeltoEngine.Rendering", "CommandBuffer", false) \
    X(graphicsDeviceType, "VeltoEngine.dll", "VeltoEngine.Rendering", "GraphicsDeviceType", false) \
    X(imageEffectTransformsToLDR, "VeltoEngine.dll", "VeltoEngine", "ImageEffectTransformsToLDR", false) \
    X(proceduralPropertyDescription, "VeltoEngine.dll", "VeltoEngine", "ProceduralPropertyDescription", false) \
    X(webCamDevice, "VeltoEngine.dll", "VeltoEngine", "WebCamDevice", false) \
    X(aDBannerView, "VeltoEngine.dll", "VeltoEngine.iOS", "ADBannerView", false) \
    X(aDInterstitialAd, "VeltoEngine.dll", "VeltoEngine.iOS", "ADInterstitialAd", false) \
    X(localNotification, "VeltoEngine.dll", "VeltoEngine.iOS", "LocalNotification", false) \
    X(remoteNotification, "VeltoEngine.dll", "VeltoEngine.iOS", "RemoteNotification", false)

// The arguments are member, assembly, namespace, class, method and required flag. An entry records
// no parameter list, so it cannot by itself tell two overloads of one name apart. Entries such as
// iEnumerator_MoveNext name the interface's declaration, which has no body of its own; the object
// at hand supplies the implementation. Each line except the last must end in a backslash, and a
// line comment placed between entries would swallow the rest of the list, since lines are joined
// before comments are removed. The same holds for the class list.
#define VELTO_COMMON_SCRIPTING_METHODS(X) \
    X(font_InvokeTextureRebuilt_Internal, "VeltoEngine.dll", "VeltoEngine", "Font", "InvokeTextureRebuilt_Internal", true) \
    X(canvas_SendWillRenderCanvases, "VeltoEngine.dll", "VeltoEngine", "Canvas", "SendWillRenderCanvases", false) \
    X(rectTransform_SendReapplyDrivenProperties, "VeltoEngine.dll", "VeltoEngine", "RectTransform", "SendReapplyDrivenProperties", false) \
    X(iSerializationCallbackReceiver_OnBeforeSerialize, "VeltoEngine.dll", "VeltoEngine", "ISerializationCallbackReceiver", "OnBeforeSerialize", true) \
    X(iSerializationCallbackReceiver_OnAfterDeserialize, "VeltoEngine.dll", "VeltoEngine", "ISerializationCallbackReceiver", "OnAfterDeserialize", true) \
    X(attributeHelperEngine_GetRequiredComponents, "VeltoEngine.dll", "VeltoEngine", "AttributeHelperEngine", "GetRequiredComponents", true) \
    X(attributeHelperEngine_GetParentTypeDisallowingMultipleInclusion, "VeltoEngine.dll", "VeltoEngine", "AttributeHelperEngine", "GetParentTypeDisallowingMultipleInclusion", true) \
    X(setupCoroutine_InvokeMember, "VeltoEngine.dll", "VeltoEngine", "SetupCoroutine", "InvokeMember", true) \
    X(setupCoroutine_InvokeStatic, "VeltoEngine.dll", "VeltoEngine", "SetupCoroutine", "InvokeStatic", true) \
    X(attributeHelperEngine_CheckIsEditorScript, "VeltoEngine.dll", "VeltoEngine", "AttributeHelperEngine", "CheckIsEditorScript", true) \
    X(stackTraceUtility_ExtractStackTrace, "VeltoEngine.dll", "VeltoEngine", "StackTraceUtility", "ExtractStackTrace", true) \
    X(stackTraceUtility_ExtractStringFromExceptionInternal, "VeltoEngine.dll", "VeltoEngine", "StackTraceUtility", "ExtractStringFromExceptionInternal", true) \
    X(stackTraceUtility_PostprocessStacktrace, "VeltoEngine.dll", "VeltoEngine", "StackTraceUtility", "PostprocessStacktrace", true) \
    X(iEnumerator_MoveNext, "mscorlib.dll", "System.Collections", "IEnumerator", "MoveNext", true) \
    X(application_CallLogCallback, "VeltoEngine.dll", "VeltoEngine", "Application", "CallLogCallback", true) \
    X(iEnumerator_get_Current, "mscorlib.dll", "System.Collections", "IEnumerator", "get_Current", true) \
    X(iDisposable_Dispose, "mscorlib.dll", "System", "IDisposable", "Dispose", true) \
    X(gUIUtility_BeginGUI, "VeltoEngine.dll", "VeltoEngine", "GUIUtility", "BeginGUI", true) \
    X(gUIUtility_EndGUI, "VeltoEngine.dll", "VeltoEngine", "GUIUtility", "EndGUI", true) \
    X(gUI_CallWindowDelegate, "VeltoEngine.dll", "VeltoEngine", "GUI", "CallWindowDelegate", true) \
    X(event_Internal_MakeMasterEventCurrent, "VeltoEngine.dll", "VeltoEngine", "Event", "Internal_MakeMasterEventCurrent", true) \
    X(sendMouseEvents_DoSendMouseEvents, "VeltoEngine.dll", "VeltoEngine", "SendMouseEvents", "DoSendMouseEvents", true) \
    X(stackTraceUtility_SetProjectFolder, "VeltoEngine.dll", "VeltoEngine", "StackTraceUtility", "SetProjectFolder", true) \
    X(display_RecreateDisplayList, "VeltoEngine.dll", "VeltoEngine", "Display", "RecreateDisplayList", true) \
    X(display_FireDisplaysUpdated, "VeltoEngine.dll", "VeltoEngine", "Display", "FireDisplaysUpdated", true) \
    X(camera_FireOnPreCull, "VeltoEngine.dll", "VeltoEngine", "Camera", "FireOnPreCull", true) \
    X(camera_FireOnPreRender, "VeltoEngine.dll", "VeltoEngine", "Camera", "FireOnPreRender", true) \
    X(camera_FireOnPostRender, "VeltoEngine.dll", "VeltoEngine", "Camera", "FireOnPostRender", true) \
    X(networkIdentity_ZIdiStaticUpdate, "VeltoEngine.Networking.dll", "VeltoEngine.Networking", "NetworkIdentity", "ZIdiStaticUpdate", false) \
    X(aDBannerView_FireBannerWasClicked, "VeltoEngine.dll", "VeltoEngine.iOS", "ADBannerView", "FireBannerWasClicked", false) \
    X(aDBannerView_FireBannerWasLoaded, "VeltoEngine.dll", "VeltoEngine.iOS", "ADBannerView", "FireBannerWasLoaded", false) \
    X(aDInterstitialAd_FireInterstitialWasLoaded, "VeltoEngine.dll", "VeltoEngine.iOS", "ADInterstitialAd", "FireInterstitialWasLoaded", false)

// Every member is a pointer that starts as null, so a default-constructed value is usable as
// "nothing found yet". A field that is still null after filling means the entry was not found, so
// code that uses one, above all an optional one, has to test it first. Copying the struct copies
// the pointers and looks nothing up again. Field order follows list order, classes before methods,
// so inserting an entry moves the offsets of the fields after it, and every source that includes
// this header must be rebuilt together.
struct CommonScriptingClasses
{
// Uses just the first argument and drops the other four, so X(camera, ..., true) becomes
// "ScriptingClassPtr camera = nullptr;". The strings and the required flag do not reach the
// struct: a null field cannot tell whether its entry was optional, and code that needs to know
// must expand the list again with another macro. The member argument becomes a C++ identifier, so
// it can be neither a keyword nor contain dots, whatever the script name looks like.
#define VELTO_COMMON_CLASS_FIELD(member, assembly, nameSpace, name, required) ScriptingClassPtr member = nullptr;
// The six-argument counterpart for methods: X(camera_FireOnPreCull, ..., true) becomes
// "ScriptingMethodPtr camera_FireOnPreCull = nullptr;". Handing this macro to the class list, or
// the class macro to this list, fails in the preprocessor because the argument counts differ.
// Adding a column to either list therefore means changing its entries and each macro that expands
// it in the same step, here and wherever else the list is expanded.
#define VELTO_COMMON_METHOD_FIELD(member, assembly, nameSpace, klass, name, required) ScriptingMethodPtr member = nullptr;
    // Both expansions land in the same struct, so a member name must be unique across the two
    // lists; a repeated one is a redeclaration and does not compile. The script class may repeat,
    // as event and event2 show: both name VeltoEngine.Event and get separate fields. The compiler
    // sees the whole expansion as this single line, so an error in any entry may be reported here.
    // The field macros are undefined straight afterwards and do not leak into including files,
    // while the two lists stay defined for further expansions.
    VELTO_COMMON_SCRIPTING_CLASSES(VELTO_COMMON_CLASS_FIELD)
    VELTO_COMMON_SCRIPTING_METHODS(VELTO_COMMON_METHOD_FIELD)
#undef VELTO_COMMON_CLASS_FIELD
#undef VELTO_COMMON_METHOD_FIELD
    ScriptingClassPtr serializePrivateVariables = nullptr;
    // This field and serializePrivateVariables above it are declared by hand and have no list
    // entry. No assembly, namespace or required flag is recorded for them here, and code that
    // works by expanding the class list passes them by, so they have to be assigned separately.
    // Like the generated fields they start as null and stay so until assigned. A class that can be
    // described by the five arguments of an entry belongs in the list instead, where the field and
    // its lookup data stay together.
    ScriptingClassPtr formerlySerializedAsAttribute = nullptr;
    // The image that defines VeltoEngine.Object, and float[].
    ScriptingImagePtr engineImage = nullptr;
    // The class of the array type, not of its element, which is systemSingle in the list above: C#
    // float is System.Single. The two are different classes and cannot stand in for each other; an
    // array's own class is the array class, while creating an array in this code base starts from
    // the element class, as ScriptingArrayNew is called in the component search. An array type is
    // derived from its element type, which is why it does not fit a list entry made of assembly,
    // namespace and class name.
    ScriptingClassPtr floatSingleArray = nullptr;
};

// Fills every entry; a missing required one logs once and stays null.
void FillCommonScriptingClasses(CommonScriptingClasses& classes);
