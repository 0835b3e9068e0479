/*
 * Hands the fields of the top shader record, its properties and its dependencies to whichever
 * transfer back-end is passed in. A call on SerializedShader descends record by record: the
 * property info reaches each property, each property reaches its texture default, and the
 * sub-shaders go on in their own Transfer. No body here asks which back-end it serves, so one
 * sequence of calls is both the read order and the write order.
 */
#include "Runtime/Materials/SerializedShader.h"

#include "Runtime/Materials/SerializedShaderTransfer.h"

template <class TransferFunction>
void SerializedTextureProperty::Transfer(TransferFunction& transfer)
{
    TransferAlignedString(transfer, m_DefaultName, "m_DefaultName");
    transfer.Transfer(m_TexDim, "m_TexDim");
}

template <class TransferFunction>
void SerializedProperty::Transfer(TransferFunction& transfer)
{
    TransferAlignedString(transfer, m_Name, "m_Name");
    TransferAlignedString(transfer, m_Description, "m_Description");
    TransferStringArray(transfer, m_Attributes, "m_Attributes");
    transfer.Transfer(m_Type, "m_Type");
    transfer.Transfer(m_Flags, "m_Flags");
    // The default is stored as four separately named fields, brackets included, not as one array,
    // and all four are passed whatever m_Type is.
    transfer.Transfer(m_DefValue[0], "m_DefValue[0]");
    transfer.Transfer(m_DefValue[1], "m_DefValue[1]");
    transfer.Transfer(m_DefValue[2], "m_DefValue[2]");
    transfer.Transfer(m_DefValue[3], "m_DefValue[3]");
    transfer.Transfer(m_DefTexture, "m_DefTexture");
}

template <class TransferFunction>
void SerializedProperties::Transfer(TransferFunction& transfer)
{
    TransferRecordVector(transfer, m_Props, "m_Props");
}

template <class TransferFunction>
void SerializedShaderDependency::Transfer(TransferFunction& transfer)
{
    TransferAlignedString(transfer, from, "from");
    TransferAlignedString(transfer, to, "to");
}

template <class TransferFunction>
void SerializedShader::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_PropInfo, "m_PropInfo");
    TransferRecordVector(transfer, m_SubShaders, "m_SubShaders");
    TransferAlignedString(transfer, m_Name, "m_Name");
    TransferAlignedString(transfer, m_CustomEditorName, "m_CustomEditorName");
    TransferAlignedString(transfer, m_FallbackName, "m_FallbackName");
    TransferRecordVector(transfer, m_Dependencies, "m_Dependencies");
    transfer.Transfer(m_DisableNoSubshadersMessage, "m_DisableNoSubshadersMessage");
    // Pads after the lone bool so that whatever follows starts aligned.
    transfer.Align();
}

TAVIX_IMPLEMENT_SHADER_RECORD(SerializedTextureProperty)
TAVIX_IMPLEMENT_SHADER_RECORD(SerializedProperty)
TAVIX_IMPLEMENT_SHADER_RECORD(SerializedProperties)
TAVIX_IMPLEMENT_SHADER_RECORD(SerializedShaderDependency)
TAVIX_IMPLEMENT_SHADER_RECORD(SerializedShader)
